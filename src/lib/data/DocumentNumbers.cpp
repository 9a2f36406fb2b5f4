// Filled in by the DocumentNumbers work.
