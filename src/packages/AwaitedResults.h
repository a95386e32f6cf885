#pragma once
// The installers handed to the device plugin whose results are still to come, oldest first. The
// plugin answers every install once and in order, so the results owed to installs that timed out
// come first and are dropped, never credited to a later content. Each installer stays while its
// install may still read it and is deleted once its result has come, so that a kept installer
// never takes the space the next download needs.

#include <deque>
#include <string>

class AwaitedResults {
public:
    // package: the installer's path, now being installed.
    void Handed(std::string package) { m_awaiting.push_back(std::move(package)); }
    // The install under way gave up waiting; its result, when it comes, is late.
    void TimedOut() { ++m_late; }
    // A result has come while a timed-out install still owed one: it is that one's, to be
    // dropped; its installer is deleted. False when no late result is owed.
    bool DropLate();
    // The result of the install under way has come: its installer is deleted.
    void Answered();

private:
    std::deque<std::string> m_awaiting;
    int m_late = 0;
};
