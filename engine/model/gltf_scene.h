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

}  // namespace gltf
