#include "engine/model/gltf.h"

#include <optional>
#include <set>

#include "engine/mesh/mesh.h"
#include "engine/core/load_budget.h"
#include "engine/model/model_builder.h"
#include "engine/model/gltf_accessor.h"
#include "engine/model/gltf_document.h"
#include "engine/model/gltf_scene.h"
#include "engine/model/model_error.h"
#include "platform/log.h"
#include "platform/files.h"

namespace {

std::size_t LastSeparator(const std::string& file) { return file.find_last_of("/\\"); }

std::string Folder(const std::string& file) {
  const std::size_t sep = LastSeparator(file);
  if (sep == std::string::npos) return "";
  // A file directly under the root, such as "/a.gltf", needs "/" here, since an empty result means
  // no folder.
  return sep == 0 ? "/" : file.substr(0, sep);
}

// The file name without folder and extension.
std::string Stem(const std::string& file) {
  const std::size_t sep = LastSeparator(file);
  const std::string name = sep == std::string::npos ? file : file.substr(sep + 1);
  // Only the last extension goes: "a.b.glb" gives "a.b", and a name without a dot stays whole.
  return name.substr(0, name.find_last_of('.'));
}

TMesh* Load(const gltf::Source& source, const std::string& file, TEntity* parent,
            bool external_files) {
  std::set<std::string> warned;
  gltf::LoadContext context{file, Folder(file), external_files,
                            [&](const std::string& kind, const std::string& message) {
                              if (warned.insert(kind).second) {
                                platform::DebugLog(file + ": " + message);
                              }
                            }};
  std::optional<TLoadBudget> load;  // one budget for reading the scene and building it
  TModelDesc desc;
  desc.file = file;
  try {
    // The document (with its buffers) goes before the model is built.
    const gltf::Document doc = gltf::ReadDocument(source, file, context.folder, external_files);
    desc.file_bytes = doc.input_bytes;
    load.emplace(gltf::LoadBudgetFor(doc.input_bytes));
    gltf::ReadScene(doc, Stem(file), context, desc);
  } catch (const gltf::Error& e) {
    throw TModelError(file + ": " + e.what());
  }
  return TModelBuilder::Build(desc, parent);
}

}  // namespace

TMesh* TModelGltf::LoadAnimGltf(const std::string& file, TEntity* parent) {
  // A path that is no readable file gives none, as it does for B3D files. Of a binary file only
  // the head is read here; its BIN chunk goes from the file straight into the parse's buffer.
  std::string why;
  platform::FileReader reader;
  std::uint8_t first[20];
  platform::FileBuffer head;
  std::int64_t got = -1;
  if (reader.Open(file, platform::kMaxModelFileBytes, &why)) {
    got = reader.ReadAt(0, first, sizeof first, &why);
  }
  if (got >= 0) {
    const auto total = static_cast<std::uint64_t>(reader.Size());
    head.resize(static_cast<std::size_t>(
        gltf::HeadSize(first, static_cast<std::size_t>(got), total)));
    got = reader.ReadAt(0, head.data(), head.size(), &why);
  }
  if (got < 0) {
    platform::DebugLog("Cannot read model: " + why);
    return nullptr;
  }
  // A file that shrank while it was read ends where it now does.
  const std::uint64_t total = static_cast<std::size_t>(got) < head.size()
                                  ? static_cast<std::uint64_t>(got)
                                  : static_cast<std::uint64_t>(reader.Size());
  return Load({head.data(), static_cast<std::size_t>(got), total, &reader}, file, parent, true);
}

TMesh* TModelGltf::LoadAnimGltfFromMemory(const std::vector<std::uint8_t>& bytes,
                                          const std::string& file, TEntity* parent,
                                          bool external_files) {
  return LoadAnimGltfFromMemory(bytes.data(), bytes.size(), file, parent, external_files);
}

TMesh* TModelGltf::LoadAnimGltfFromMemory(const std::uint8_t* bytes, std::size_t size,
                                          const std::string& file, TEntity* parent,
                                          bool external_files) {
  return Load({bytes, size, size, nullptr}, file, parent, external_files);
}
