#pragma once

#include <string>

namespace corvane {

// A progress display: the download dialog's bar or the progress window.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetRange(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetText(const std::string& text) = 0;
    // Whether the user asked to stop (a cancel button, Escape).
    virtual bool IsCancelled() = 0;
};

// Lets the user interface handle pending input between units of work.
class EventPump {
public:
    virtual ~EventPump() = default;
    // Returns true when the application was asked to quit.
    virtual bool PumpMessages() = 0;
};

// For work no one watches: never cancelled, shows nothing.
class NullProgress : public Progress {
public:
    void SetRange(int) override {}
    void SetPosition(int) override {}
    void SetText(const std::string&) override {}
    bool IsCancelled() override { return false; }
};

// For work with no user interface to keep alive.
class NullEventPump : public EventPump {
public:
    bool PumpMessages() override { return false; }
};

}  // namespace corvane
