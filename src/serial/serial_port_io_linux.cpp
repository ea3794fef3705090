// Filled in by the serial work.
