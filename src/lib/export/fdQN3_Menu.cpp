// Filled in by the fdQN3_Menu work.
