// MagiIsland, futur period: the old time machine's island. The sand is dug away, the pedestal's
// puzzle solved and the second time stone set; the machine's door opens, and its cutscene takes
// Rariza into the party, leaves Vadid to watch the machine and sends the others back to the
// present with the boat. Through the hearth's portal the hero comes back for Vadid.

function init() {
	if( hasFlag("sandRemoved") )
		setCollide(23, 11, 1, 1, "No");
	if( hasFlag("done") )
		setCollide(21, 10, 1, 1, "No");
}

function act_sand() {
	if( hasFlag("sandRemoved") )
		return;
	hero.talk("Sand, blown over the pedestal. Let me dig it away.");
	setCollide(23, 11, 1, 1, "No");
	setFlag("sandRemoved");
}

function act_pedestal() {
	if( hasFlag("done") )
		return;
	if( !hasFlag("sandRemoved") ) {
		hero.talk("Sand covers the pedestal.");
		return;
	}
	if( !hasFlag("puzzleSolved") ) {
		if( !hero.enigma("lamps") ) {
			hero.talk("The pedestal stays shut.");
			return;
		}
		setFlag("puzzleSolved");
	}
	hero.talk("The hollow opens: the time stone fits it.");
	setFlag("putStone2");
	setFlag("done");
	setCollide(21, 10, 1, 1, "No");
	announce("The machine's door opens.");
}

function act_rariza() {
	this.talk("The machine has slept for a hundred years. Set the stone and it will wake.");
}

function act_vadid() {
	if( hasTeam("Vadid") ) {
		this.talk("The pedestal is up on the rock, under all that sand.");
		return;
	}
	if( !hasFlag("WeaponHearth.portal") ) {
		this.talk("I keep watch over the machine.");
		return;
	}
	this.talk("You came back for me! The hearth's portal, then the machine: home we go.");
	allyJoin(this, true);
	goto("WorldMap", "capital", "present");
}

// Stepping through the machine's door: Rariza joins, Vadid stays, and the machine sends the
// party to the present with the boat.
function rtc_futurToPresent(first) {
	rariza.talk("I am coming with you. Someone has to know how these machines think.");
	allyJoin(rariza, true);
	setName("Rariza", "Rariza");
	// Vadid walks with the party, so the level placed no figure of him: he steps out by the path.
	var v = new Vadid(20.5, 16.5);
	v.talk("Go. I stay and watch the machine until you come back.");
	allyLeave(v);
	unsetFlag("bigBoat");
	quickAddItem("Boat");
	announceItem("Boat");
	goto("Capital", "start", "present");
}
