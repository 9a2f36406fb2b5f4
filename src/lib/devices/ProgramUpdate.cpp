// Filled in by the ProgramUpdate work.
