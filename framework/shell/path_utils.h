#pragma once
// Path helpers. Both "/" and "\" separate unless a function says otherwise; narrow paths are
// windows-1251 bytes.
#include <string>

namespace Loom {

// In place: "\" becomes "/", ASCII letters become lower case.
void NormalizePath(std::string& path);
// The text after the last separator; with stripExtension also without the last "." and what
// follows, when that "." lies after the separator.
std::string GetFileNamePart(const std::string& path, bool stripExtension = false);
// The text before the last separator (with it when keepSeparator); "" without a separator.
std::string GetDirectoryPart(const std::string& path, bool keepSeparator);
std::string RemoveTrailingSlash(const std::string& path);
// Creates every folder along the path; failures are ignored.
void MakeDirectories(const std::string& path);
// The relative path joined to the directory, leading "." and ".." applied. A path with a drive
// letter comes back unchanged. The separator of the result is "\" when either text holds one.
std::string ResolvePath(const std::string& relativePath, const std::string& directory);
std::string GetFullPath(const std::string& path);
// Deletes the folder with everything below it; false when anything could not be deleted.
bool DeleteTree(const std::string& folder);
// The current folder; "" when it does not fit 256 bytes.
std::string GetCurrentDir();
// A file or folder of that name exists.
bool FileExists(const std::string& path);
// A name read from a data file that stays inside the folder it is joined to: not empty, no NUL
// byte, no leading separator, no drive and no ".." part. Only such names may become paths that
// are written.
bool IsContainedName(const std::string& name);

// The process-wide shared data folder, "" until set. Setting it takes effect only on Windows
// Vista or later, and adds the folder's last separator (a backslash when it has none) unless the
// folder ends with one.
void SetSharedDataFolder(const std::string& folder);
std::string GetSharedDataFolder();

}  // namespace Loom
