/*
 * Redirects this process's environment to a throwaway folder tree that the install script then
 * inherits, so Create must run before RunObsInstallStep, and the TemporaryHome must outlive any
 * use of the installed files.
 */
#include "tests/obs/user_install.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TemporaryHome::~TemporaryHome() {
    std::error_code ignored;
    // root_ stays empty until mkdtemp succeeds, so a failed start deletes nothing; the error_code
    // overload reports a failed removal without throwing from the destructor.
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

bool TemporaryHome::Create(std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velvora-obs-home-XXXXXX").string();
    // mkdtemp writes the real name over the XXXXXX in place, so pattern is the folder's path from
    // here on.
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = "mkdtemp failed for " + pattern;
        return false;
    }
    root_ = pattern;
    home_ = root_ + "/home";
    config_ = root_ + "/config";
    std::error_code failed;
    std::filesystem::create_directories(home_, failed);
    std::filesystem::create_directories(config_, failed);
    if (failed) {
        *error = "cannot make " + config_ + ": " + failed.message();
        return false;
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    return true;
}

bool RunObsInstallStep(bool keepXdgConfigHome, std::string* error) {
    // env -u drops the variable for the child only; this process keeps its own.
    const std::string command = std::string(keepXdgConfigHome ? "" : "env -u XDG_CONFIG_HOME ") + "sh '" +
                                VELVORA_SOURCE_DIR "/scripts/install_obs.sh' '" VELVORA_BUILD_DIR "' >&2";
    // This is a wait status, not the plain exit code: a script exiting with 1 is reported as 256
    // on Linux.
    const int status = std::system(command.c_str());
    if (status != 0) *error = command + " failed (" + std::to_string(status) + ")";
    return status == 0;
}

std::string InstalledModulePath(const std::string& config) {
    return config + "/obs-studio/plugins/velvora-obs/bin/64bit/velvora-obs.so";
}
