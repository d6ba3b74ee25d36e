#pragma once

// Preferences the system keeps for the application; nothing is stored here, every read asks the system.
class UserPreferences final {
public:
    static UserPreferences &shared();

    UserPreferences(const UserPreferences &) = delete;
    UserPreferences &operator=(const UserPreferences &) = delete;

    // Whether the application is registered to start at login. Setting it registers or unregisters
    // whatever the current state; a failure is printed to standard output and goes no further.
    bool launchAtLoginIsEnabled() const;
    void setLaunchAtLoginIsEnabled(bool enabled);

private:
    UserPreferences() = default;
};
