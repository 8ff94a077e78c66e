#pragma once
// The remote-assistant starter. The client calls StartQV3Client without arguments from its
// remote-assistant command and ignores the answer.

#if defined(QV3STARTER_BUILD)
#define QV3STARTER_EXPORT __attribute__((visibility("default")))
#else
#define QV3STARTER_EXPORT
#endif

extern "C" {
// Starts no program and answers 0.
QV3STARTER_EXPORT int StartQV3Client(void);
}
