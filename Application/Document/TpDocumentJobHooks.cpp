/*
 * Keeps the one table of file jobs, built on first use.
 */
#include "Application/Document/TpDocumentJobHooks.h"

TpDocumentJobHooks& documentJobHooks() {
    static TpDocumentJobHooks hooks;
    return hooks;
}
