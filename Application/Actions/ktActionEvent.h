#pragma once

#include <cstdint>

class ktDictionary;
class ktNumberValue;
namespace ktDebugTools {
class ktDebugOutput;
}

/// One recorded input of a persistent action (a pen sample, a scroll step):
/// applied live, kept in its action, written to a recording file as a
/// dictionary of numbers and replayed at its time stamp. Each class has a
/// fixed type id and name, by which the event factory rebuilds it from a
/// file.
///
/// Ownership: the action that holds an event deletes it.
/// Threads: UI thread only.
class ktActionEvent {
public:
    ktActionEvent() = default;
    virtual ~ktActionEvent();
    ktActionEvent(const ktActionEvent&) = delete;
    ktActionEvent& operator=(const ktActionEvent&) = delete;

    /// Writes one line describing the event (only while the output is
    /// enabled). The base writes nothing.
    virtual void print(ktDebugTools::ktDebugOutput& output) const;
    virtual uint16_t typeId() const = 0;
    virtual const char* name() const = 0;
    /// A new dictionary of the event's fields, one reference owned by the
    /// caller; the base answers null.
    virtual ktDictionary* getValues() const;
    /// Sets each field whose key holds a number; other fields keep their
    /// values. The base does nothing.
    virtual void setValues(ktDictionary* values);
    /// Seconds since the first event of the action part that holds it.
    virtual void setTimeStamp(double seconds) = 0;
    virtual double timeStamp() const = 0;
    /// True for events that only show (hover) and change nothing.
    virtual bool isPreview() const = 0;
};

/// Reads a number value into a float; false (and `out` unchanged) when
/// there is no value.
bool readNumberAsFloat(const ktNumberValue* value, float& out);
