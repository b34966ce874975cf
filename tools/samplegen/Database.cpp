// The database part of the generator: nothing yet.
#include "Database.h"

namespace samplegen {

void makeDatabase(const std::filesystem::path&, const std::filesystem::path&) {}

}  // namespace samplegen
