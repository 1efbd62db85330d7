// The texture file search (FileFind) and absolute names (FileAbs).
//
// Model files often name textures with another letter case than the file on disk has
// ("CWALL02.JPG" for "CWALL02.jpg"), which only matters on case-sensitive file systems. When
// neither the given path nor the bare name exists, the search therefore also accepts a file
// whose name differs only in case, in the given folder and then in the current one, and says
// in the debug log which file it took.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/mesh/texture.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The entry of folder (empty: the current one) whose name equals name ignoring case; the
// first in name order when several do. Empty when there is none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) return std::string();
  const std::string wanted = Lower(name);
  std::string best;
  for (const auto& entry : it) {
    const std::string candidate = entry.path().filename().string();
    if (Lower(candidate) == wanted && (best.empty() || candidate < best)) best = candidate;
  }
  if (best.empty()) return best;
  return folder.empty() ? best : folder + "/" + best;
}

}  // namespace

int TTexture::FileFind(std::string& file) {
  if (platform::FileExists(file)) return 1;
  const std::string given = file;
  // Only the bare file name remains: the text after the last backslash, then after the last "/".
  while (file.find('\\') != std::string::npos) file = file.substr(file.find('\\') + 1);
  while (file.find('/') != std::string::npos) file = file.substr(file.find('/') + 1);
  if (platform::FileExists(file)) return 1;

  if (!file.empty()) {
    std::string folder = given.substr(0, given.size() - file.size());
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::string found = folder.empty() ? std::string() : FindIgnoringCase(folder, file);
    if (found.empty()) found = FindIgnoringCase("", file);
    if (!found.empty()) {
      // A Windows path (maps\wall.png) can name the file exactly but for its separators.
      const bool same_case = found.size() >= file.size() &&
                             found.compare(found.size() - file.size(), file.size(), file) == 0;
      platform::DebugLog("Texture " + given + " found as " + found +
                         (same_case ? " (\\ read as /)" : " (letter case differs)"));
      file = found;
      return 1;
    }
  }
  // The path as asked for, and where the bare name was looked for too: the current folder,
  // which is the model's own while a model loads its textures.
  std::string line = "ERROR: Cannot find texture: " + given;
  if (file != given) {
    line += " (nor " + file + " in the current folder " + platform::CurrentDir() + ")";
  } else {
    line += " (not in the current folder " + platform::CurrentDir() + ")";
  }
  platform::DebugLog(line);
  return 0;
}

std::string TTexture::FileAbs(const std::string& file) {
  // A name with a drive letter or a leading slash is already absolute.
  const bool absolute = file.find(':') != std::string::npos || (!file.empty() && file[0] == '/');
  std::string result = absolute ? file : platform::CurrentDir() + "/" + file;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}
