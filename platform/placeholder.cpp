// Filled in as the services grow.
