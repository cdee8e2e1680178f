// Filled in as the machine grows.
