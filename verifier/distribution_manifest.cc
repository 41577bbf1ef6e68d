#include "verifier/distribution_manifest.h"

#include "common/runtime/run_time_error.h"

namespace qv {

ManifestEntry DistributionManifest::Next() {
  auto at_end = [&] { return position_ >= stored_.size(); };
  auto peek = [&] { return stored_[position_]; };
  while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
    ++position_;
  }
  if (at_end()) throw RunTimeError(ErrorCode::kOutOfData, "distribution manifest");

  ManifestEntry entry;
  while (!at_end() && peek() != ',' && peek() != '\n') entry.name += stored_[position_++];
  entry.name.erase(entry.name.find_last_not_of(' ') + 1);
  if (!at_end() && peek() == ',') ++position_;
  while (!at_end() && peek() == ' ') ++position_;
  std::int64_t size = 0;
  while (!at_end() && peek() >= '0' && peek() <= '9' && size <= INT32_MAX) {
    size = size * 10 + (stored_[position_++] - '0');
  }
  // The rest of the line belongs to no field.
  while (!at_end() && peek() != '\n') ++position_;
  entry.size = static_cast<std::int32_t>(size > INT32_MAX ? INT32_MAX : size);
  return entry;
}

}  // namespace qv
