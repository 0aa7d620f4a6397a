#pragma once
// The temporary files that a durable file replacement writes beside the file
// it replaces: one name per writing process, so that two processes saving at
// once never write into one file, and the removal of those left behind by a
// process that was killed in the middle of a save.
#include <cstdint>
#include <functional>
#include <string>

namespace ringcall::platform {

// The temporary file that process `pid` writes beside `path`: "korlu.com.tmp1234".
std::string TemporaryName(const std::string& path, std::uint64_t pid);

// Removes the temporary files beside `path` whose writers are gone (`running`
// says which processes still run); the calling process's own, `self`, and
// those of writers still at work stay. Failures change nothing and are ignored:
// a leftover is tried again at the next save.
void RemoveStaleTemporaries(const std::string& path, std::uint64_t self,
                            const std::function<bool(std::uint64_t pid)>& running);

}  // namespace ringcall::platform
