// Filled in by the EditLocks work.
