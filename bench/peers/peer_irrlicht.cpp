/*
 * Keeps one Irrlicht device in an unlocked global that callers borrow without taking a reference.
 */
#include "bench/peers/peer_irrlicht.h"

#include "bench/peers/harness.h"

namespace peers {

namespace {
irr::IrrlichtDevice* g_null_device = nullptr;
}

irr::IrrlichtDevice* NullDevice() {
  // A failed creation leaves the pointer null, so the next call tries again.
  if (g_null_device == nullptr) {
    Silence banner(1);
    banner.Begin();
    g_null_device = irr::createDevice(irr::video::EDT_NULL);
    banner.End();
    if (g_null_device != nullptr) g_null_device->getLogger()->setLogLevel(irr::ELL_NONE);
  }
  return g_null_device;
}

void DropNullDevice() {
  if (g_null_device != nullptr) g_null_device->drop();
  // Makes a repeated drop harmless and lets NullDevice create a fresh device later.
  g_null_device = nullptr;
}

long CountTriangles(irr::scene::IMesh* mesh) {
  long triangles = 0;
  if (mesh == nullptr) return 0;
  for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    triangles += static_cast<long>(mesh->getMeshBuffer(i)->getIndexCount() / 3);
  }
  return triangles;
}

}  // namespace peers
