/*
 * Defines the class record for lists of curves by handing a traits type to the shared ChainList
 * template, which builds the record's functions from it. The traits name the list and link types,
 * the fields for the first and the current link, and the way links are made, freed and printed.
 * Registration then puts the finished record in the class table.
 */
#include "Components/Geometry/Objects/agCrvsList.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Objects/agChainListPrivate.h"

namespace {

// Check messages, with the count in entry 0 and the code of each message as its index.
const char* const kCrvsListCheck[] = {
    "0: 9 (number of valid AG_CRVS_LIST ag_check() messages)",
    "1: The AG_CRVS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->crvs0 != NULL",
    "4: ->n == 0 but ->crvs != NULL",
    "5: fewer than ->n AG_CRVS in list",
    "6: there is a bad AG_CURVE in the list",
    "7: crvs0->prev != NULL",
    "8: the ->n - th AG_CRVS has ->next != NULL",
    "9: ->crvs is not in the list",
};
const char* const kCrvsListCompare[] = {
    "0: 4 (number of valid AG_CRVS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CURVEs in lists/loops",
    "3: The first list has fewer than ->n AG_CRVS",
    "4: The second list has fewer than ->n AG_CRVS",
};

struct CrvsListTraits {
    using List = AG_CRVS_LIST;
    using Link = AG_LINK;
    static constexpr int kId = AG_CRVS_LIST_ID;
    static constexpr const char* kName = "AG_CRVS_LIST";
    static constexpr const char* const* kMessages[] = {kCrvsListCheck, kCrvsListCompare};
    // A curve that cannot be read fails the whole list; the current link
    // is left to the caller.
    static constexpr bool kSkipUnreadable = false;
    static constexpr bool kCursorOnFirstAppend = false;
    // Both accessors return a reference to the pointer field, so that code using the traits can
    // relink the list as well as read it.
    static Link*& first(List* l) { return l->crvs0; }
    static Link*& cursor(List* l) { return l->crvs; }
    static Link* newLink(Link* next, Link* prev, void* ob) { return ag_link_new(next, prev, ob); }
    // The curve goes first, because its address is held in the link that is released next.
    static void freeLink(Link** link) {
        ag_free(&(*link)->ob);
        ag_dealloc(link, sizeof(Link));
    }
    static void printHeader(List* list) {
        ag_printf("curve list pointer: %s\n", agobj::PtrText(list).c_str());
        ag_printf("->n                 %d\n", list->n);
        ag_printf("->crvs0             %s\n", agobj::PtrText(list->crvs0).c_str());
        ag_printf("->crvs              %s\n", agobj::PtrText(list->crvs).c_str());
    }
};

AG_CLASS_RECORD gCrvsListRecord = agobj::ChainList<CrvsListTraits>::record();

} // namespace

AG_CLASS_RECORD** ag_crvs_list_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_CRVS_LIST_ID, AG_GOB_ID, &gCrvsListRecord);
}
