/*
 * Reads and writes a registry of named preferences as flat XML. On load, a handler receives the
 * start tags, picks the type from the element name, turns the value and default texts into typed
 * data and assigns them into the registry the caller passed in. On save, the registry is walked
 * and its ktUserPreference entries supply their own type names and texts, so those names must
 * match the ones the handler compares against. setFileName changes file_ and so belongs before the
 * load or save it is meant for.
 */
#include "Components/Base/Values/ktUserPreferenceIO.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktPersistentDataContentHandler.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktXMLCLocalePrivate.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <cstdio>

using ktString::IString;

namespace {

// Scans at most `count` integers separated by commas into `out`; answers
// how many were converted (numbers not given keep their values).
int scanIntegers(const IString& text, int32_t* out, int count) {
    // Scanning goes into a copy seeded from `out`, so "10,20" with a count of 4 over zeros gives
    // 10,20,0,0 and answers 2.
    int v[4] = {out[0], count > 1 ? out[1] : 0, count > 2 ? out[2] : 0, count > 3 ? out[3] : 0};
    // The callers pass 4 or 2; a count other than 4 takes the two-number format.
    int n = count == 4 ? std::sscanf(text.asUTF8(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3])
                       : std::sscanf(text.asUTF8(), "%d,%d", &v[0], &v[1]);
    for (int i = 0; i < count; ++i)
        out[i] = v[i];
    // sscanf answers EOF, a negative number, when the text ends before the first conversion; that
    // counts as no numbers.
    return n < 0 ? 0 : n;
}

int scanFloats(const IString& text, float* out) {
    // sscanf takes its decimal separator from the current locale, so this scope has to stay alive
    // across the call.
    ktXML::CLocaleScope cLocale;
    int n = std::sscanf(text.asUTF8(), "%f,%f,%f,%f", &out[0], &out[1], &out[2], &out[3]);
    return n < 0 ? 0 : n;
}

// A colon separates day and hour, as in "2024-03-05:14:30:00". A shorter text such as "2024-03"
// answers 2 and leaves the other four fields as the caller set them.
int scanDate(const IString& text, int* f) {
    int n = std::sscanf(text.asUTF8(), "%4d-%2d-%2d:%2d:%2d:%2d", &f[0], &f[1], &f[2], &f[3], &f[4],
                        &f[5]);
    return n < 0 ? 0 : n;
}

// A text that is present but gives no number at all is unreadable; an
// empty text keeps the starting numbers.
bool unreadable(const IString& text, int converted) {
    // One converted number is enough to pass, so "7" is a readable rect, while "abc" is not.
    return !text.isEmpty() && converted == 0;
}

// A preference is complete in its start tag, so the handler carries no state from one element to
// the next.
class ktUserPreferenceContentHandler : public ktPersistentDataContentHandler {
public:
    explicit ktUserPreferenceContentHandler(ktPersistentDataMap& registry) : registry_(registry) {}

    bool startElement(const IString&, const IString& localName, const IString&,
                      const ktXML::SAXAttributes& attributes) override {
        if (ktXML::equalsIgnoreCase(localName, u"userPreferences"))
            return true;
        const IString name = attributes.getValue(IString(), u"name");
        IString valueText = attributes.getValue(IString(), u"value");
        IString defaultText = attributes.getValue(IString(), u"default");

        if (ktXML::equalsIgnoreCase(localName, u"bool")) {
            // Value and default are parsed separately: an unreadable value becomes false even when
            // the default reads true. The numeric branches below do the same with 0.
            userPreferenceBoolIn(name, ktXML::parseBool(defaultText, false), registry_) =
                ktXML::parseBool(valueText, false);
        } else if (ktXML::equalsIgnoreCase(localName, u"uint")) {
            userPreferenceUIntIn(name, ktXML::parseUInt(defaultText, 0), registry_) =
                ktXML::parseUInt(valueText, 0);
        } else if (ktXML::equalsIgnoreCase(localName, u"int")) {
            userPreferenceIntIn(name, ktXML::parseInt(defaultText, 0), registry_) =
                ktXML::parseInt(valueText, 0);
        } else if (ktXML::equalsIgnoreCase(localName, u"float")) {
            userPreferenceFloatIn(name, ktXML::parseFloat(defaultText, 0.0f), registry_) =
                ktXML::parseFloat(valueText, 0.0f);
        } else if (ktXML::equalsIgnoreCase(localName, u"string")) {
            // Earlier writers escaped the ampersand twice; the stray
            // remainder is dropped.
            valueText.replaceAll(u"#38;", IString());
            // The default gets the same treatment as the value: a parsed text of "A&#38;B" becomes
            // "A&B".
            defaultText.replaceAll(u"#38;", IString());
            userPreferenceStringIn(name, defaultText, registry_) = valueText;
        } else if (ktXML::equalsIgnoreCase(localName, u"rect")) {
            int32_t v[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0};
            // Both texts are scanned before the registry is touched, so an unreadable default also
            // leaves the preference as it was.
            if (unreadable(valueText, scanIntegers(valueText, v, 4)) ||
                unreadable(defaultText, scanIntegers(defaultText, d, 4)))
                return skip(name);
            userPreferenceRectIn(name, ktIntRect(d[0], d[1], d[2], d[3]), registry_) =
                ktIntRect(v[0], v[1], v[2], v[3]);
        } else if (ktXML::equalsIgnoreCase(localName, u"point")) {
            int32_t v[2] = {0, 0}, d[2] = {0, 0};
            if (unreadable(valueText, scanIntegers(valueText, v, 2)) ||
                unreadable(defaultText, scanIntegers(defaultText, d, 2)))
                return skip(name);
            userPreferencePointIn(name, ktIntPoint(d[0], d[1]), registry_) = ktIntPoint(v[0], v[1]);
        } else if (ktXML::equalsIgnoreCase(localName, u"color")) {
            // Three numbers are enough here: "0.5,0.5,0.5" keeps the starting 1 as the fourth
            // component.
            float v[4] = {0, 0, 0, 1}, d[4] = {0, 0, 0, 1};
            if (unreadable(valueText, scanFloats(valueText, v)) ||
                unreadable(defaultText, scanFloats(defaultText, d)))
                return skip(name);
            userPreferenceColorIn(name, ktColor(d[0], d[1], d[2], d[3]), registry_) =
                ktColor(v[0], v[1], v[2], v[3]);
        } else if (ktXML::equalsIgnoreCase(localName, u"date")) {
            // The default starts from the numbers of the value, so a
            // missing default equals the value.
            int f[6] = {2000, 1, 1, 0, 0, 0};
            if (unreadable(valueText, scanDate(valueText, f)))
                return skip(name);
            // Built before f is scanned again, because that scan overwrites the numbers. With
            // value "2024-03-05:14:30:00" and default "2020", the default becomes 2020-03-05
            // 14:30:00.
            const ktDateTime value(f[0], f[1], f[2], f[3], f[4], f[5]);
            if (unreadable(defaultText, scanDate(defaultText, f)))
                return skip(name);
            userPreferenceDateIn(name, ktDateTime(f[0], f[1], f[2], f[3], f[4], f[5]), registry_) =
                value;
        }
        return true;
    }

private:
    // One unreadable element must not cost the preferences after it: it is
    // left out (the preference keeps its value) and reading goes on.
    static bool skip(const IString& name) {
        ktDebugTools::ktDebugOutput& out = persistentDataDebugOutput();
        if (out.isEnabled())
            out.print("User preference %S has an unreadable value; skipped\n", name.asWChar());
        return true;
    }

    // Borrowed, so the registry must outlive the handler; load keeps the handler on its stack for
    // one read.
    ktPersistentDataMap& registry_;
};

} // namespace

ktUserPreferenceIO::ktUserPreferenceIO() {
    file_ = ktOS::Filename(IString(u"userPreferences.xml"));
}

ktUserPreferenceIO::~ktUserPreferenceIO() = default;

void ktUserPreferenceIO::setFileName(const ktOS::Filename& name) {
    // A file without a folder takes the new name alone.
    IString path(file_.directory());
    // With directory "data" and name "dialogs.xml" the path becomes "data", one separator,
    // "dialogs.xml".
    if (!path.isEmpty())
        path.append(ktOS::pathSeparator());
    path.append(name.string());
    file_.setPath(path);
}

bool ktUserPreferenceIO::save(ktPersistentDataMap& registry) {
    return writeDocument(u"userPreferences", u"1.1", [&registry](ktXML::XMLWriter& writer) {
        bool ok = true;
        for (auto it = registry.begin(); it != registry.end() && ok; ++it) {
            // Null entries and objects of other classes give null here and are left out of the
            // file.
            auto* preference = dynamic_cast<ktUserPreference*>(it.value());
            if (!preference)
                continue;
            // The chain stops at the first write that fails; ok then ends the loop and carries the
            // failure to writeDocument.
            ok = writer.startElement(preference->typeName()) &&
                 writer.attribute(u"name", it.key()) &&
                 writer.attribute(u"value", preference->valueText()) &&
                 writer.attribute(u"default", preference->defaultText()) && writer.endElement();
        }
        return ok;
    });
}

bool ktUserPreferenceIO::load(ktPersistentDataMap& registry) {
    ktUserPreferenceContentHandler handler(registry);
    // The result is kept aside so that the listing below also runs after a failed read and shows
    // what the registry holds by then.
    bool ok = readDocument(handler);
    ktDebugTools::ktDebugOutput& out = persistentDataDebugOutput();
    if (out.isEnabled()) {
        out.beginBlock(u"User Preferences");
        for (auto it = registry.begin(); it != registry.end(); ++it) {
            auto* preference = dynamic_cast<ktUserPreference*>(it.value());
            if (preference)
                out.print("%S (%S) = %S\n", it.key().asWChar(), preference->typeName().asWChar(),
                          preference->valueText().asWChar());
            else
                out.print("%S = NULL\n", it.key().asWChar());
        }
        out.endBlock();
    }
    return ok;
}
