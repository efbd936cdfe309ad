#include "data/providers/gated_get.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

}  // namespace
}  // namespace zuno
