// Filled in by the basCost work.
