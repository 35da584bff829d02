/* What the core's own files share. */
#ifndef PALMLINK_CORE_INTERNAL_H
#define PALMLINK_CORE_INTERNAL_H

#include <string.h>

#include "palmlink_core.h"

const PalmlinkFault* PalmlinkCoreFindFault(const PalmlinkCore* core, uint32_t code);
/* A new instance numbered in sequence; null when the table is full. */
PalmlinkInstance* PalmlinkCoreNewInstance(PalmlinkCore* core);
/* Removes the COUNT oldest mouse records (as many as there are), copied to OUT unless it is null. */
void PalmlinkCoreTakeMouseData(PalmlinkCore* core, uint32_t count, uint8_t* out);

#endif
