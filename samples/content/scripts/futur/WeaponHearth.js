// The time-travel tunnel's journey: loaded without its init while the tunnel shows; the script
// that opened the tunnel goes on (and brightens it away) once on_travel has run.
function on_travel() {
	wait(0.5);
	setFlag("travel_tunnel");
}

// The five magic keys laid in the hearth: the weapon wakes, the third act begins and the hero
// goes back to the world map by the capital.
function on_keysHearth() {
	if( hasHeroFlag("act3") || !hasItem("MagiKey5") )
		return;
	announce("The five keys sink into the hearth. The weapon wakes!");
	setHeroFlag("act3");
	goto("WorldMap", "capital", "futur");
}
