#pragma once

#include <QString>

// A per-user lock named after an application's bundle identifier: the file "<bundle id>.lock" in
// $XDG_RUNTIME_DIR (else the private temporary folder), locked with an open file description lock
// (fcntl F_OFD_SETLK). The running application holds it for its whole run; the system drops it when the
// process ends, however it ends. Child processes never inherit it.
class SingleInstanceLock {
public:
    enum class Result {
        Acquired,      // this object holds the lock
        HeldByAnother, // another process holds it
        Unavailable,   // the lock file cannot be opened; nobody is kept out
    };

    explicit SingleInstanceLock(const QString &bundleIdentifier);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // Takes the lock without waiting; it is kept until this object is destroyed.
    Result tryAcquire();

    // Whether some process (this one included, through another lock object) holds the lock.
    static bool isHeld(const QString &bundleIdentifier);

    static QString filePath(const QString &bundleIdentifier);

private:
    QString m_path;
    int m_fd = -1;
};
