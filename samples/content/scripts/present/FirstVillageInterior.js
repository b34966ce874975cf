// FirstVillageInterior, present period: the hero's house, where the story wakes up.

// Once, on the bed, after the opening cutscene.
function on_wake() {
	if( hasFlag("introDone") )
		return;
	deza.talk("Wake up, sleepyhead! You were dreaming of machines again.");
	hero.talk("The workshop... the old man... a cog...");
	deza.talk("The elder waits for us in the village. Take the sword on your way out!");
	setFlag("introDone");
}

function act_deza() {
	if( !hasItem("Sword") ) {
		this.talk("Here, grandfather's sword. Keep it sharp.");
		getItem("Sword");
		return;
	}
	if( ask("Shall we go to the village?") )
		this.talk("Then follow me, the door is south.");
	else
		this.talk("Take your time, but the elder does not like to wait.");
}
