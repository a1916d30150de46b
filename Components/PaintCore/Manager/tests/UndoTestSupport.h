#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"
#include "ManagerTestSupport.h"

namespace managertest {

/// A record that writes what happens to it into a shared journal.
class JournalRecord : public PntUndoOper {
public:
    JournalRecord(std::vector<std::string>* journal, const char* name = "Journal")
        : PntUndoOper(name), journal_(journal) {}
    bool undo(bool*) override {
        note("undo");
        return true;
    }
    bool redo(bool*) override {
        note("redo");
        return true;
    }
    void release(PntUndoDatabase*) override { note("release"); }

private:
    void note(const char* what) {
        journal_->push_back(std::string(what) + " " + std::to_string(undoHandle()));
    }
    std::vector<std::string>* journal_;
};

/// A manager test with a fresh process-wide undo list whose callback
/// records the handles it receives (and answers `answer`).
class UndoTest : public ManagerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    PntUndoList* list = nullptr;
    static std::vector<int32_t> handed;
    static bool answer;

private:
    PntUndoDatabase* previous_ = nullptr;
};

} // namespace managertest
