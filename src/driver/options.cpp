/*
 * Keeps one shared OperationOptions, made on first use; runOptions returns it and resetRunOptions
 * restores its defaults.
 */
#include "driver/options.h"

namespace gm::driver {

namespace {
OperationOptions& instance() {
    static OperationOptions options;
    return options;
}
}  // namespace

OperationOptions& runOptions() { return instance(); }

void resetRunOptions() { instance() = OperationOptions{}; }

}  // namespace gm::driver
