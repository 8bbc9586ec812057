#pragma once
// The free space on the volume of an install folder, and what an install needs there.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/install/install_cause.h"
#include "draw/text.h"

// Bytes free to this user on the volume that holds `folder` (GetDiskFreeSpaceExW, through
// the file layer). The folder need not exist yet: its nearest existing parent is asked.
// Nothing when the volume cannot be asked; `cause` then says why.
std::optional<std::uint64_t> FreeBytesFor(const Text& folder, InstallCause* cause);

// The volume's allocation unit for `folder` (GetDiskFreeSpaceW through the file layer: sectors
// per cluster times bytes per sector), asked of its nearest existing parent like
// FreeBytesFor; 4096 when the volume does not say.
std::uint64_t ClusterBytesFor(const Text& folder);

// Bytes a set of files takes at most on a volume: each size rounded up to whole clusters
// of `cluster` bytes (a file of 0 bytes takes none).
std::uint64_t SpaceFor(const std::vector<std::uint64_t>& sizes, std::uint64_t cluster = 4096);

// A byte count in MB with one decimal, such as "18.5 MB": a need rounded up, a free space
// rounded down, so that the figures never hide a shortage.
Text Megabytes(std::uint64_t bytes, bool round_up);
