/*
 * Hands every caller one shared table, built on first use.
 */
#include "Application/Tools/TpToolServices.h"

TpToolServices& toolServices() {
    static TpToolServices services;
    return services;
}
