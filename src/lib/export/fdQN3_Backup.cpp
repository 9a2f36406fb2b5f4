// Filled in by the fdQN3_Backup work.
