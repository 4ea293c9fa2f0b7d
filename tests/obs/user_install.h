// The OBS filter installed as a user installs it: a home folder of the test's
// own (HOME, and XDG_CONFIG_HOME inside it), and the project's install step
// (scripts/install_obs.sh on the build folder) run there.
#pragma once
#include <string>

class TemporaryHome {
public:
    TemporaryHome() = default;
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    // Makes the folders and points HOME and XDG_CONFIG_HOME of this process at them.
    bool Create(std::string* error);
    const std::string& Home() const { return home_; }
    const std::string& Config() const { return config_; }

private:
    std::string root_, home_, config_;
};

// Runs the install step with this process's environment, or with
// XDG_CONFIG_HOME unset (OBS then uses ~/.config). False with its exit status.
bool RunObsInstallStep(bool keepXdgConfigHome, std::string* error);

// Where OBS Studio looks for the module of the plugin folder "velvora-obs"
// under a config folder.
std::string InstalledModulePath(const std::string& config);
