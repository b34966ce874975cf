// The workshop's trade and the hero's naming: loaded as a library by the play-tests in the
// workshop yard (antik period). Each function ends by setting its flag.

// The merchant's wares: potions and a bronze sword.
function market() {
	shop(["GreenPotion", "RedPotion", "BronzeSword"]);
	setFlag("market_done");
}

// The hero is named, then says the name.
function naming() {
	hero.chooseName();
	hero.talk("From now on, call me ${hero}.");
	setFlag("named");
}

// The item chosen from the inventory, kept as a flag.
function pickItem() {
	var id = chooseItem();
	setFlag("picked", id == null ? "none" : id);
}
