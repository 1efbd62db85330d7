// A glTF document's scene as a model description (model_desc.h), for the glTF reader: nodes,
// meshes read from the accessors into the surfaces' arrays, materials, bones with their weights
// and keys, and one sequence per animation. Internal to the glTF reader (gltf_scene.cpp says
// how the scene maps onto the engine's entities).
#pragma once

#include <string>

#include "engine/model/gltf_document.h"
#include "engine/model/gltf_material.h"
#include "engine/model/model_desc.h"

namespace gltf {

// root_name names the root when the scene has no name; desc holds the file's name and size and
// receives the model. Throws gltf::Error for a malformed document and TModelError when the
// model needs more memory than the load's budget.
void ReadScene(const Document& doc, const std::string& root_name, const LoadContext& context,
               TModelDesc& desc);

// A key time (seconds, as the file's float holds it) as a frame of the engine's timeline, 60 a
// second: frame k exactly for the float nearest k / 60 (so a time written as 0.6 is frame 36),
// else the time times 60.
double FrameAt(float seconds);

}  // namespace gltf
