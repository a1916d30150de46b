/*
 * Supplies the AG_SRFS_LIST class by giving the shared ChainList template the names, messages and
 * link functions of this list, and registers the resulting record. The functions below make, free
 * and append links; appending finds the last link here and leaves the insertion to the template,
 * so lists built by hand follow the same rules as the class operations.
 */
#include "Components/Geometry/Objects/agSrfsList.h"

#include "Components/Geometry/Objects/agChainListPrivate.h"

namespace {

const char* const kSrfsListCheck[] = {
    "0: 9 (number of valid AG_SRFS_LIST ag_check() messages)",
    "1: The AG_SRFS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->srfs0 != NULL",
    "4: ->n == 0 but ->srfs != NULL",
    "5: fewer than ->n AG_SRFS in list",
    "6: there is a bad AG_SURFACE in the list",
    "7: srfs0->prev != NULL",
    "8: the last AG_SRFS structure has ->next != NULL",
    "9: ->srfs is not in the list",
};
const char* const kSrfsListCompare[] = {
    "0: 4 (number of valid AG_SRFS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_SURFACEs in lists/loops",
    "3: The first list has fewer than ->n AG_SRFS",
    "4: The second list has fewer than ->n AG_SRFS",
};

struct SrfsListTraits {
    using List = AG_SRFS_LIST;
    using Link = AG_SRFS;
    static constexpr int kId = AG_SRFS_LIST_ID;
    static constexpr const char* kName = "AG_SRFS_LIST";
    static constexpr const char* const* kMessages[] = {kSrfsListCheck, kSrfsListCompare};
    // An element that cannot be read is skipped, as an append of nothing;
    // the first element appended becomes the current one.
    static constexpr bool kSkipUnreadable = true;
    static constexpr bool kCursorOnFirstAppend = true;
    // The accessors return references to the pointers themselves, so the template can assign the
    // head and cursor as well as read them.
    static Link*& first(List* l) { return l->srfs0; }
    static Link*& cursor(List* l) { return l->srfs; }
    static Link* newLink(Link* next, Link* prev, void* ob) { return ag_srfs_new(next, prev, ob); }
    static void freeLink(Link** link) { ag_srfs_free(link); }
    static void printHeader(List* list) {
        ag_printf("surface list pointer: %s\n", agobj::PtrText(list).c_str());
        ag_printf("->n                   %d\n", list->n);
        ag_printf("->srfs0               %s\n", agobj::PtrText(list->srfs0).c_str());
        ag_printf("->srfs                %s\n", agobj::PtrText(list->srfs).c_str());
    }
};

AG_CLASS_RECORD gSrfsListRecord = agobj::ChainList<SrfsListTraits>::record();

} // namespace

AG_CLASS_RECORD** ag_srfs_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_SRFS_LIST_ID, AG_GOB_ID, &gSrfsListRecord);
}

// Makes a link and points the given neighbours at it: with next null and prev the last link, it
// becomes the new tail. No list is passed in, so the count, head and cursor are the caller's to
// update. Null when allocation fails, with the neighbours unchanged.
AG_SRFS* ag_srfs_new(AG_SRFS* next, AG_SRFS* prev, void* ob) {
    auto* link = static_cast<AG_SRFS*>(ag_alloc(sizeof(AG_SRFS)));
    if (link == nullptr)
        return nullptr;
    link->next = next;
    link->prev = prev;
    link->ob = ob;
    if (next != nullptr)
        next->prev = link;
    if (prev != nullptr)
        prev->next = link;
    return link;
}

// Frees the element together with its link. The neighbours are not rejoined, so a caller that
// keeps the rest of the chain must take the link out first.
void ag_srfs_free(AG_SRFS** link) {
    if (link == nullptr || *link == nullptr)
        return;
    ag_srfs_element_free(&(*link)->ob);
    ag_dealloc(link, sizeof(AG_SRFS));
}

void ag_srfs_element_free(void** ob) {
    ag_free(ob);
}

void ag_srfs_list_append(AG_SRFS_LIST* list, void* ob) {
    if (list == nullptr || ob == nullptr)
        return;
    // Walks from the head on each append; for an empty list last stays null.
    AG_SRFS* last = list->srfs0;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    agobj::ChainList<SrfsListTraits>::appendAfter(list, last, ob);
}

// A null ob gives an empty list, and a null result means the list could not be created.
AG_SRFS_LIST* ag_srfs_list_of(void* ob) {
    auto* list = static_cast<AG_SRFS_LIST*>(ag_create(AG_SRFS_LIST_ID));
    if (list != nullptr && ob != nullptr)
        ag_srfs_list_append(list, ob);
    return list;
}
