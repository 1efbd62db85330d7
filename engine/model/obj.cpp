#include "engine/model/obj.h"

#include "engine/model/model_error.h"

TMesh* TModelObj::LoadObj(const std::string& file, TEntity* /*parent*/) {
  throw TModelError(file + ": OBJ files are not read yet");
}
