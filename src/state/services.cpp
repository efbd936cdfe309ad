#include "state/services.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <glib.h>

#include "data/storage/app_database.h"

namespace zuno {

namespace {

constexpr const char* kApplicationId = "com.morvane.apps.zuno";
constexpr const char* kDatabaseFile = "zuno.db";

std::string joinPath(const std::string& directory, const char* name) {
    return directory + "/" + name;
}

void createDirectory(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0755) != 0) {
        const int error = errno;
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
    }
}

}  // namespace

std::string applicationSupportDirectory() {
    return std::string(g_get_user_data_dir()) + "/" + kApplicationId;
}

Services::Services(std::unique_ptr<AppDatabase> database, SqliteKeyValueStore& keyValues)
    : database_(std::move(database)), keyValues_(&keyValues) {}

Services::~Services() = default;

Task<std::unique_ptr<Services>> Services::create() {
    co_return co_await create(applicationSupportDirectory());
}

Task<std::unique_ptr<Services>> Services::create(std::string supportDirectory) {
    createDirectory(supportDirectory);
    auto database = AppDatabase::open(joinPath(supportDirectory, kDatabaseFile));
    SqliteKeyValueStore& keyValues = database->keyValues();
    co_return std::unique_ptr<Services>(new Services(std::move(database), keyValues));
}

}  // namespace zuno
