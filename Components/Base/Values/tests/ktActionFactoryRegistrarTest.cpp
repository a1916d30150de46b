/*
 * Checks the registry of action factories that static registrar objects fill before main runs. The
 * factories append a tag to the shared log registrartest::calls and return null, so a test can
 * tell which factory a name led to although no action is built. The registry is one for the whole
 * process, so the tests work on the same entries, and nameList leaves out the one name that a test
 * adds itself.
 */
#include "Components/Base/Values/ktActionFactoryRegistrar.h"

#include "Components/Base/Values/tests/ktActionFactoryRegistrarTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ktAction* makeUndo(ktDictionary*, ktDynArrayOf<ktActionEvent*>&) {
    registrartest::calls.push_back("Undo");
    return nullptr;
}
ktAction* makeLowerUndo(ktDictionary*, ktDynArrayOf<ktActionEvent*>&) {
    registrartest::calls.push_back("undo");
    return nullptr;
}
ktAction* makeBrushFirst(ktDictionary*, ktDynArrayOf<ktActionEvent*>&) {
    registrartest::calls.push_back("Brush first");
    return nullptr;
}
// Logs how many events came and whether parameters were given, so the log also shows what create
// passed on: one event and null parameters give "Brush second 1".
ktAction* makeBrushSecond(ktDictionary* parameters, ktDynArrayOf<ktActionEvent*>& events) {
    registrartest::calls.push_back("Brush second " + std::to_string(events.size()) +
                                   (parameters ? " with parameters" : ""));
    return nullptr;
}

// Registered from temporary names that die right after construction.
const ktActionFactoryRegistrar undoRegistrar(ktString::CString("Undo"), &makeUndo);
const ktActionFactoryRegistrar lowerUndoRegistrar(ktString::CString("undo"), &makeLowerUndo);
// Two registrations of one name: the later one wins.
const ktActionFactoryRegistrar brushRegistrar1(ktString::CString("Brush"), &makeBrushFirst);
// Static objects of one file are initialised in the order of their definitions, so this one
// registers after brushRegistrar1. Swapping the two would make "Brush first" the expected call.
const ktActionFactoryRegistrar brushRegistrar2(ktString::CString("Brush"), &makeBrushSecond);

// Joins the names in the order names() gives them. "TestOnlyAction" is skipped because it stays in
// the registry once its test has run, and the result must not depend on the order of the tests.
std::string nameList() {
    std::string list;
    const ktCStringArray names = ktActionRegistry::instance().names();
    for (const ktString::CString& name : names)
        if (name != ktString::CString("TestOnlyAction"))
            list += std::string(name.asChar()) + ",";
    return list;
}

} // namespace

TEST(ktActionFactoryRegistrar, RegistersBeforeTheEntryFunction) {
    // "ActualSize" comes from the initialiser of another file; both are in
    // place whatever order the initialisers ran in.
    EXPECT_NE(ktActionRegistry::instance().find(ktString::CString("ActualSize")), nullptr);
    EXPECT_EQ(ktActionRegistry::instance().find(ktString::CString("Undo")), &makeUndo);
    // Capitals sort before small letters, so "undo" comes last; "Brush" appears once despite its
    // two registrations.
    EXPECT_EQ(nameList(), "ActualSize,Brush,Undo,undo,");
}

TEST(ktActionFactoryRegistrar, CaseMattersAndTheLastRegistrationWins) {
    registrartest::calls.clear();
    ktDynArrayOf<ktActionEvent*> events;
    ktActionRegistry& registry = ktActionRegistry::instance();
    EXPECT_EQ(registry.create(ktString::CString("undo"), nullptr, events), nullptr);
    EXPECT_EQ(registry.create(ktString::CString("Undo"), nullptr, events), nullptr);
    // A null event is enough here, as makeBrushSecond reads only the size.
    events.pushBack(nullptr);
    EXPECT_EQ(registry.create(ktString::CString("Brush"), nullptr, events), nullptr);
    // No factory has this name. The answer is null like those above, so only the log, with three
    // calls for four create calls, shows that nothing ran.
    EXPECT_EQ(registry.create(ktString::CString("UNDO"), nullptr, events), nullptr);
    EXPECT_EQ(registrartest::calls, (std::vector<std::string>{"undo", "Undo", "Brush second 1"}));
    EXPECT_EQ(registry.find(ktString::CString("Nothing")), nullptr);
}

TEST(ktActionRegistry, RegisterFactoryReplacesAndAnswersTheSlot) {
    ktActionRegistry& registry = ktActionRegistry::instance();
    const ktString::CString name("TestOnlyAction");
    // When the tests are repeated in one process the name is already there, so the count grows by
    // one or not at all.
    const int32_t before = registry.count();
    ktActionFactory* slot = registry.registerFactory(name, nullptr);
    const int32_t after = registry.count();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, nullptr);
    ktDynArrayOf<ktActionEvent*> events;
    EXPECT_EQ(registry.create(name, nullptr, events), nullptr); // a null factory builds nothing
    // Registering again keeps the address of the slot, so a pointer from the first registration
    // sees the new factory.
    EXPECT_EQ(registry.registerFactory(name, &makeUndo), slot);
    EXPECT_EQ(*slot, &makeUndo);
    EXPECT_EQ(registry.count(), after); // one entry per name
    EXPECT_LE(after, before + 1);
}
