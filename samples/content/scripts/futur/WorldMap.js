// WorldMap, future period: the island between the places.

function init() {
	setFlag("mapSeen");
}

// The big machine waits by the laboratory's exit once the third act has begun: the team boards it
// and its flight starts in the present's sky.
function on_bigThing() {
	if( !hasHeroFlag("act3") ) {
		armAgain("bigThing", on_bigThing, this);
		return;
	}
	hero.talk("The big machine! Everyone, aboard!");
	goto("BigThing", "start", "present");
}

// The weapon hearth's gate: once the Glitch is entered the three allies wait there, their
// guardians' powers awake in them, and the smith hands over the last pieces.
function on_forge() {
	if( !hasFlag("glitch") || hasItem("LastSword") )
		return;
	async(forge());
}

function forge() {
	hero.lock = true;
	var allies = [new Deza(hero.x - 1, hero.y + 1), new Vadid(hero.x, hero.y + 1.5), new Rariza(hero.x + 1, hero.y + 1)];
	for( a in allies )
		while( getPowerLevel(a) < 2 )
			increasePowerLevel(a);
	for( a in allies )
		a.remove();
	// The sword is shown as it is handed over; the rest goes into the bag.
	getItem("LastSword");
	quickAddItem("LastArmor");
	quickAddItem("LastBoots");
	quickAddItem("LastBelt");
	quickAddItem("WingTravel");
	hero.lock = false;
}

// The craft's pad: with the last pieces the hero flies again against the shoot-em-up's bosses.
function on_launch() {
	if( !hasItem("LastSword") )
		return;
	setFlag("Shooter.reboss");
	goto("Shooter", "start");
}
// Out of the catacombs, the hero sees the smugglers' ship sail for the capital.
function rtc_showSmug(first) {
	announce("A black ship glides over the sea towards the capital: Smug's smugglers are back.");
	resume();
	wait(0.5);
}

// The capital's gate on the west road.
function on_capital() {
	goto("Capital", "gate");
	// The trigger's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}

// The wing compass: on the wing, the world map of the next era (antik) or of the one before
// (present); the eras follow in the order of time and the last leads round to the first.
function onTravel(next) {
	if( next )
		teleport("WorldMap", "antik", "workshop");
	else
		teleport("WorldMap", "present", "start");
	// The old era's picture has melted away: the hero is handed back.
	hero.lock = false;
}
