// WindvalleyClimb, past period: the great door shuts behind the hero, then the way east opens.

function on_shutDoor() {
	if( hasFlag("climbDoorShut") )
		return;
	setFlag("climbDoorShut");
	door.special("close");
	setFlag("climbDoorClosed");
	gate.special("open");
}
