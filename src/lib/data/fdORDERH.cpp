// Filled in by the fdORDERH work.
