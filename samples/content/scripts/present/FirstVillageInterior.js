// FirstVillageInterior, present period: the hero's house, where the story wakes up.

// The door waits for grandfather's sword: without it the door's cell stays shut. Once Deza has gone
// ahead to the village, she is no longer in the house.
function init() {
	if( !hasItem("Sword") )
		setCollide(14, 12, 1, 1, "Full");
	if( hasFlag("dezaAhead") )
		deza.remove();
}

// Once, on the bed, after the opening cutscene.
function on_wake() {
	if( hasFlag("introDone") )
		return;
	deza.talk("Wake up, sleepyhead! You were dreaming of machines again.");
	hero.talk("The workshop... the old man... a cog...");
	deza.talk("The elder waits for us in the village. Come and take the sword from me before you go out!");
	setFlag("introDone");
}

// Deza gives the sword and the key of the village gate; from then on her name shows.
function act_deza() {
	if( !hasItem("Sword") ) {
		this.unlockName();
		this.talk("Here, grandfather's sword. Keep it sharp.");
		getItem("Sword");
		setCollide(14, 12, 1, 1, "No");
		this.talk("And the key of the village gate: the elder wants it back.");
		getItem("VillageKey");
		return;
	}
	if( this.ask("Shall we go to the village?") ) {
		this.talk("Then follow me, the door is south.");
		leadToTheDoor(this);
	} else
		this.talk("Take your time, but the elder does not like to wait.");
}

// Deza leads the way: round her table on the side away from the hero, along the room's bottom to
// the door south, and out through it ahead of him.
function leadToTheDoor(d) {
	if( hero.x < d.x - 0.5 )
		d.movePath([{x: 19, y: 7}, {x: 19, y: 11}, {x: 14, y: 11}, {x: 14, y: 12}]);
	else
		d.movePath([{x: 16, y: 7}, {x: 16, y: 11}, {x: 14, y: 11}, {x: 14, y: 12}]);
	d.fade();
	setFlag("dezaAhead");
	d.remove();
}

// Before the door without the sword, each time he comes: Deza calls the hero back to her.
function on_door() {
	if( !hasItem("Sword") )
		deza.talk("Not without grandfather's sword! Come and take it, by the table.");
	armAgain("door", on_door, this);
}
