// Internal to the brush and texture commands: the program's hold on an object a command hands out.
#pragma once

// Gives the object the program's reference (FreeBrush / FreeTexture drop it); none stays none.
template <class T>
T* HandToUser(T* object) {
  if (object) object->HoldForUser();
  return object;
}
