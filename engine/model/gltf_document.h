// Reading a glTF 2.0 document for TModelGltf: the binary container (.glb) or the JSON text
// (.gltf) checked by the project's own code, then parsed by tinygltf into its model with every
// buffer loaded. Internal to the glTF reader (gltf*.cpp).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <tiny_gltf.h>

namespace platform {
class FileReader;
}

namespace gltf {

// A fault in the file; the reader turns it into a TModelError naming the file.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& what);

struct Document {
  tinygltf::Model model;
  // Bytes read for the model: the file and its external buffers (the load's memory budget).
  std::int64_t input_bytes = 0;
};

// Where a document's bytes are: all in memory, or the head of a binary glTF file in memory (its
// header, JSON chunk and the BIN chunk's header: HeadSize) and the rest in the open file, from
// which the BIN chunk is read straight into the buffer the parse keeps.
struct Source {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;  // of bytes
  std::uint64_t total = 0;  // of the document: size, unless the rest is in file
  platform::FileReader* file = nullptr;
};

// How much of a document starting with `first` (its first 20 bytes or all, if it has fewer)
// the head of a Source holds: all of a JSON document, the head of a binary one.
std::uint64_t HeadSize(const std::uint8_t* first, std::size_t size, std::uint64_t total);

// Parses a document: binary when it starts with the "glTF" header, else JSON. `file` names the
// model in messages; external buffers are looked for in folder, as ResolveNamedFile says
// (named_file.h); with external_files false none is read (a buffer that names one fails the
// load). Images are not decoded: those in data URIs keep their encoded bytes in Image::image,
// those in buffer views and external files stay where they are (an external image's uri is
// percent-decoded).
Document ReadDocument(const Source& source, const std::string& file, const std::string& folder,
                      bool external_files);

}  // namespace gltf
