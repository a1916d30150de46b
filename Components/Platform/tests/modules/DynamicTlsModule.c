/* A loadable module with one thread-local slot: the C library allocates a
   thread's block for it on the thread's first use, as it does for the
   thread-local data of the OpenGL driver's libraries. The leak check's test
   loads it (tests/DynamicTlsLeakCheckTest.cpp). */

_Thread_local void* dynamicTlsSlot;

void** dynamicTlsSlotAddress(void);

void** dynamicTlsSlotAddress(void) {
    return &dynamicTlsSlot;
}
