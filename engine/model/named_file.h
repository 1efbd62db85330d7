// The files a model file names: textures (B3D, 3DS, OBJ), OBJ material libraries, glTF buffers
// and images. Every reader asks ResolveNamedFile what to open for such a name, so that all of
// them find the same files and refuse the same names.
#pragma once

#include <optional>
#include <string>

// What to open for `name`, as the model file `model` writes it. `folder` is the model's folder,
// or "" when the current folder is the model's (the B3D, 3DS and OBJ readers change into it).
// - A name with a uri scheme ("http:", "file:" ...) is refused: the glTF reader decodes data:
//   uris itself, and nothing else but files beside the model is read.
// - An absolute path ("/x", "\x", "C:\x", "C:/x") is not opened: exporters write the path the
//   file had on their author's machine. The bare file name is looked for in the model's folder
//   instead.
// - A relative name is taken from the model's folder. A name that climbs out of it with ".."
//   is followed (exporters write them), and the log says which file it opened.
// - What is found at the name must be a regular file: a folder, a device or a pipe is refused.
// Refusals are logged, naming the model. A name that names nothing is not refused: the path is
// returned, and the reader reports the missing file in its own way (LoadTexture looks for the
// bare name too).
std::optional<std::string> ResolveNamedFile(const std::string& model, const std::string& folder,
                                            const std::string& name);
