#pragma once

#include <QString>

namespace quorva {

// Asks the application already running for this user (the one answering on the intent socket) to
// show its main window. True when one is listening; the caller then ends instead of starting again.
bool raiseRunningInstance(const QString& socketName, int timeoutMs = 2000);

// The claim of one application per user, held for the life of the process: an advisory lock on a
// file beside the intent socket (in the user's private folder). Two launches close together both
// find no socket yet; only one of them gets the lock, so the other knows to hand over to it.
class InstanceLock {
public:
    explicit InstanceLock(const QString& socketName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the claim. With no private folder (no socket name) there
    // is nothing to share, and the claim counts as held.
    bool isHeld() const { return m_held; }

private:
    int m_descriptor = -1;
    bool m_held = false;
};

// A launch that lost the claim: the first one may still be starting, so its socket is asked until
// it answers or `timeoutMs` passes. True when it answered.
bool handOverToRunningInstance(const QString& socketName, int timeoutMs);

} // namespace quorva
