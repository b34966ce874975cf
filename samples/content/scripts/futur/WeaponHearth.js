// WeaponHearth, futur period: the hearth of the old machines' weapons.

function init() {
	if( hasFlag("portal") )
		setCollide(18, 2, 1, 1, "No");
}

// The time-travel tunnel's journey: loaded without its init while the tunnel shows; the script
// that opened the tunnel goes on (and brightens it away) once on_travel has run.
function on_travel() {
	wait(0.5);
	setFlag("travel_tunnel");
}

// The five magic keys laid in the hearth: the weapon wakes, the third act begins and the hero
// goes back to the world map by the capital.
function on_keysHearth() {
	if( hasHeroFlag("act3") )
		return;
	if( !hasItem("MagiKey5") ) {
		armAgain("keysHearth", on_keysHearth, this);
		return;
	}
	announce("The five keys sink into the hearth. The weapon wakes!");
	setHeroFlag("act3");
	goto("WorldMap", "capital", "futur");
}

// The second act: the hybrid speaks from the flames, leaves the old game pad, and opens the
// portal to the magi island, where Vadid waits.
function rtc_act2(first) {
	hero.talk("The fire moves... There is someone in the flames.");
	setName("Hybrid", "Hybrid");
	announce("\"I am the Hybrid, half machine, half memory. Take this, and fetch your friend.\"");
	quickAddItem("NESPad");
	announceItem("NESPad");
	setFlag("portal");
	setCollide(18, 2, 1, 1, "No");
	hero.talk("A portal, in the north wall!");
}

// The portal of the second act leads back to the magi island.
function on_portal() {
	if( !hasFlag("portal") || hasItem("MagiKey1") ) {
		armAgain("portal", on_portal, this);
		return;
	}
	goto("MagiIsland", "start", "futur");
}
