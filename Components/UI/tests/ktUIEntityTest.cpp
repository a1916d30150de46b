/*
 * Checks how messages, entities and the dump file behave together. Entities send messages to
 * connected listeners, and each message can name the message that caused it, which gives a chain
 * that forwarding extends and that refuses a repeated sender. The listener class stores what
 * arrives so that a test can compare it after the send has returned. Other tests follow reference
 * counts from creation to destruction and compare dump text with the exact lines expected,
 * including the numbers used for back references.
 */
#include "Components/UI/ktUIEntity.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIError.h"
#include "Components/UI/ktUIMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Records the kind and sender of every message of the entities it
/// listens to.
class Listener : public ktUI::Entity {
public:
    // Stores the cause as a bare pointer. Messages made while forwarding live on the stack, so
    // once notify has returned a test may compare this pointer with null but must not dereference
    // it.
    void heard(ktUI::Message& message) {
        kinds.push_back(message.kind());
        senders.push_back(message.sender());
        causes.push_back(message.cause());
    }
    std::vector<int> kinds;
    std::vector<ktUI::Entity*> senders;
    std::vector<ktUI::Message*> causes;
};

// Returns the whole content as one string, line ends included. A path that cannot be opened gives
// an empty string, which then fails the caller's comparison.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ktUIMessage, KindNamesAndTheKindsWithoutOne) {
    struct Case {
        int kind;
        const char* name; // null: ImplError
    };
    // The numbers are not contiguous: 8 and 11 lie beside named kinds yet have no name, so a plain
    // range check in kindName would not satisfy this table.
    const Case cases[] = {{0, "Forward"}, {1, "Value"},   {2, "Name"},      {3, "Label"},
                          {4, "State"},   {5, "Content"}, {6, "Structure"}, {7, "Appearance"},
                          {8, nullptr},   {9, "Icon"},    {10, "Binding"},  {11, nullptr},
                          {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.name)
            EXPECT_STREQ(ktUI::kindName(c.kind), c.name);
        else
            EXPECT_THROW(ktUI::kindName(c.kind), ktUI::ImplError);
    }
}

TEST(ktUIMessage, NullSenderAndRepeatedSenderAreRefused) {
    kt::RefPtr<Listener> a(new Listener), b(new Listener);
    EXPECT_THROW(ktUI::Message(nullptr, 1), ktUI::NullError);
    EXPECT_THROW(ktUI::Message(nullptr, nullptr, 1), ktUI::NullError);
    ktUI::Message first(a.get(), 1);
    // A different sender may extend the chain. From here it reads b, then a, so a third message
    // from a has to look past its direct cause to find the repeat.
    ktUI::Message second(b.get(), &first, 0);
    EXPECT_EQ(second.cause(), &first);
    // a is two links up the chain.
    EXPECT_THROW(ktUI::Message(a.get(), &second, 0), ktUI::CycleError);
    // Every error is caught by its bases.
    EXPECT_THROW(ktUI::Message(a.get(), &second, 0), ktUI::Error);
}

TEST(ktUIEntity, ForwardingPassesMessagesOnWithTheirCause) {
    kt::RefPtr<Listener> source(new Listener), forwarder(new Listener), sink(new Listener);
    forwarder->forwardFrom(source.get());
    // A null source must be accepted and must leave the connection made just before intact,
    // because the sink is still expected to hear exactly one message.
    forwarder->forwardFrom(nullptr);
    forwarder->connectMessages(sink.get(), &Listener::heard);
    source->notify(nullptr, ktUI::MessageKind::Content);
    ASSERT_EQ(sink->kinds.size(), 1u);
    // The kind that arrives is Forward, not the original Content, and the sender is the forwarder.
    // What the source said can be reached only through the cause.
    EXPECT_EQ(sink->kinds[0], ktUI::MessageKind::Forward);
    EXPECT_EQ(sink->senders[0], forwarder.get());
    // The forwarded message lived on the stack of the source's notify.
    EXPECT_NE(sink->causes[0], nullptr);

    // The forwarder gone, its connection to the source went with it.
    forwarder.reset();
    EXPECT_FALSE(source->messages.isConnected());
}

TEST(ktUIEntity, AForwardingLoopEndsWithACycleErrorOnTheSecondHop) {
    kt::RefPtr<Listener> a(new Listener), b(new Listener), watcher(new Listener);
    a->forwardFrom(b.get());
    b->forwardFrom(a.get());
    b->connectMessages(watcher.get(), &Listener::heard);
    // a's message reaches b (first hop), whose Forward would reach a again.
    EXPECT_THROW(a->notify(nullptr, ktUI::MessageKind::Value), ktUI::CycleError);
    // The first hop was delivered before the loop was refused.
    EXPECT_EQ(watcher->kinds, std::vector<int>({ktUI::MessageKind::Forward}));
}

TEST(ktUIEntity, ListenersHearTheNewestConnectionFirst) {
    kt::RefPtr<Listener> source(new Listener);
    std::vector<int> order;
    struct Ordered : ktUI::Entity {
        std::vector<int>* order = nullptr;
        int id = 0;
        void heard(ktUI::Message&) { order->push_back(id); }
    };
    kt::RefPtr<Ordered> first(new Ordered), second(new Ordered);
    first->order = second->order = &order;
    first->id = 1;
    second->id = 2;
    // Both listeners append to the same vector, so its content is the delivery order: connecting 1
    // and then 2 gives {2, 1}.
    source->connectMessages(first.get(), &Ordered::heard);
    source->connectMessages(second.get(), &Ordered::heard);
    source->notify(nullptr, ktUI::MessageKind::State);
    EXPECT_EQ(order, std::vector<int>({2, 1}));
}

TEST(ktUIEntity, ReferenceHoldersAndLiveCount) {
    // The count covers every live entity in the process, so the test compares differences from
    // this value instead of absolute numbers.
    const int before = ktUI::Entity::liveCount();
    // A new entity starts with no references. The first holder takes it from 0 to 1, and the last
    // holder to let go destroys it, so raw must not be used after the inner block.
    auto* raw = new Listener;
    EXPECT_EQ(raw->refCount(), 0);
    EXPECT_EQ(ktUI::Entity::liveCount(), before + 1);
    int destroyed = 0;
    struct Counter : ktUI::Entity {
        int* count = nullptr;
        void gone(ktUI::Entity*) { ++*count; }
    };
    kt::RefPtr<Counter> counter(new Counter);
    counter->count = &destroyed;
    // The connection is recorded in the counter's own connections, tying it to the listener's
    // lifetime. The counter outlives raw here, so it is still there to be told of the destruction.
    ktRTB::connect(raw->destroyed,
                   ktRTB::makeFunction<ktUI::Entity*, Counter>(counter.get(), &Counter::gone),
                   counter->connections);
    {
        kt::RefPtr<Listener> holder(raw);
        kt::RefPtr<Listener> copy(holder);
        EXPECT_EQ(raw->refCount(), 2);
        // Assigning a holder its own object keeps the count and the object.
        copy = holder;
        // Going through a reference makes the next line a real self-assignment, while the line
        // before assigned between two holders of one object. Both must leave the count at 2.
        const kt::RefPtr<Listener>& sameCopy = copy;
        copy = sameCopy;
        EXPECT_EQ(raw->refCount(), 2);
        copy.reset();
        EXPECT_EQ(raw->refCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ktUI::Entity::liveCount(), before + 1); // the counter
}

TEST(ktUIDumpFile, IndentsByLevelAndNumbersLines) {
    ktUI::DumpFile file;
    struct Case {
        int level;
        const char* indent;
    };
    // Each level adds two characters, a bar and a space for odd levels and two spaces for even
    // ones, so level 3 is "| ", "  ", "| ". Level 1 is asked for again after level 3 to show that
    // a shorter indent keeps nothing of the longer one.
    const Case cases[] = {{0, ""},       {1, "| "}, {2, "|   "},
                          {3, "|   | "}, {1, "| "}, {5, "|   |   | "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_STREQ(file.indentString(c.level), c.indent);
    }

    const std::string path = testing::TempDir() + "ui-dump-lines.txt";
    ASSERT_TRUE(file.open(path.c_str()));
    file.writeHeader();
    file.print(2, "a %d", 1);
    file.print(0, " and on\n");
    file.print(1, "b\n");
    file.close();
    std::string text = readAll(path);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    // The header takes three lines. The two pieces "a 1" and " and on" share the fourth, since
    // only the second ends in a newline, and "b" is the fifth.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], "00001: ------------------------------------------------");
    EXPECT_EQ(all[1].rfind("00002: ktUI dump file at: ", 0), 0u);
    EXPECT_EQ(all[2], "00003: ");
    // A piece without a newline keeps the line number for the next piece.
    EXPECT_EQ(all[3], "00004: |   a 100004:  and on");
    EXPECT_EQ(all[4], "00005: | b");
    EXPECT_FALSE(file.open((testing::TempDir() + "no-such-dir/x.txt").c_str()));
}

TEST(ktUIEntity, DumpWritesAnEntityOnceAndRefersBackToItsLine) {
    kt::RefPtr<Listener> shared(new Listener);
    const std::string path = testing::TempDir() + "ui-dump-entity.txt";
    ktUI::DumpFile file;
    ASSERT_TRUE(file.open(path.c_str()));
    // The result tells whether the entity was written for the first time. Later calls return false
    // and write only a reference to the earlier line.
    EXPECT_TRUE(shared->dump(file, 1, "first"));
    EXPECT_FALSE(shared->dump(file, 2, nullptr));
    EXPECT_FALSE(shared->dump(file, 0, "again"));
    file.close();

    char address[32];
    // This has to match the dump's own address format: lower-case hexadecimal, padded with zeros
    // to at least eight digits.
    std::snprintf(address, sizeof address, "0x%08lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(shared.get())));
    // The type's spelling is taken from the entity itself, and only the presence of "Listener" is
    // required, so the expected text does not depend on how the full name is written.
    const std::string type = shared->typeName().asChar();
    EXPECT_NE(type.find("Listener"), std::string::npos);
    // Levels 1, 2 and 0 give the three prefixes. The null label leaves out the quoted part, and
    // refs stays 1 because dumping takes no lasting reference.
    const std::string expected = "00001: | entity " + type +
                                 " \"first\" (refs = 1, ptr = " + address + ")\n" +
                                 "00002: |   entity " + type + " (refs = 1, ptr = " + address +
                                 ") written on line 1\n" + "00003: entity " + type +
                                 " \"again\" (refs = 1, ptr = " + address + ") written on line 1\n";
    EXPECT_EQ(readAll(path), expected);
}
